/*
 * Takes the first font path that is a file, or returns a problem listing every path tried.
 */
#include "book/default_font.h"

#include "book/host_system.h"

std::string chooseDefaultFont(const std::vector<std::string>& candidates, std::string& chosen,
                              std::string& warning) {
    warning.clear();
    for (size_t k = 0; k < candidates.size(); ++k) {
        if (!host::isFile(candidates[k])) continue;
        // Any pick but the first is a substitute, so the user is told. If nothing is found, chosen
        // keeps its old value.
        if (k > 0)
            warning = "warning: " + candidates[0] + " is not installed; using " + candidates[k] +
                      " instead";
        chosen = candidates[k];
        return {};
    }
    std::string problem = "no font given, and none of";
    for (const std::string& candidate : candidates)
        problem += " " + candidate;
    return problem + " is installed; name one with --font";
}
