#!/usr/bin/env bash
# scripts/example's folder check: a new folder, an empty one and one an earlier example run
# made are taken; a folder with other files, a file and bad arguments are refused with one
# line and exit 2, and nothing in them changes. "--check" runs the check alone; one refused
# folder also goes through a plain run, which must stop before it installs or builds anything
# (VELTRANA_JOBS=0 would end it with another message if it got that far).
#   example_script_test.sh PROJECT-FOLDER
set -uo pipefail
example=$1/scripts/example
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir "$work/empty" "$work/full" "$work/ours" "$work/full/sub"
echo keep >"$work/full/notes.txt"
touch "$work/ours/.veltrana-example" "$work/ours/text.txt"
echo keep >"$work/file"
ln -s "$work/full" "$work/link-to-full"
before=$(cd "$work" && find . -printf '%p %s %y\n' | sort | md5sum)

# arguments, expected exit code, a word the one line of a refusal holds
cases=(
  "--check $work/new|0|"
  "--check $work/empty|0|"
  "--check $work/ours|0|"
  "--check $work/full|2|not empty"
  "--check $work/link-to-full|2|not empty"
  "--check $work/file|2|not a folder"
  "--check full|2|not empty"
  "--bogus|2|unknown option"
  "--check $work/new $work/empty|2|one folder"
  "$work/full|2|not empty"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r arguments expected word <<<"$entry"
  # The relative folder is taken from the folder the script is run in.
  output=$(cd "$work" && VELTRANA_JOBS=0 bash "$example" $arguments 2>&1 </dev/null)
  code=$?
  [ "$code" -eq "$expected" ] || fail "example $arguments: exit $code, expected $expected ($output)"
  if [ "$expected" -eq 0 ]; then
    [ -z "$output" ] || fail "example $arguments printed: $output"
  else
    [ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "example $arguments: not one line: $output"
    [[ "$output" == *"$word"* ]] || fail "example $arguments: \"$output\" does not say \"$word\""
  fi
done

after=$(cd "$work" && find . -printf '%p %s %y\n' | sort | md5sum)
[ "$before" = "$after" ] || fail "the folders changed: $(cd "$work" && find . | sort | tr '\n' ' ')"
[ ! -e "$work/new" ] || fail "--check made the new folder"

help=$(bash "$example" --help)
[ $? -eq 0 ] || fail "--help failed"
for word in "DIR" "must not exist" ".veltrana-example" "exit 2"; do
  [[ "$help" == *"$word"* ]] || fail "--help does not say \"$word\""
done

[ "$failures" -eq 0 ] || exit 1
echo "scripts/example: ${#cases[@]} folder checks and --help as expected"
