/*
 * Defines the single instance of each record the stages share.
 */
#include "app/records.h"

Settings settings;
FlowState flowState;
PageRaster pageRaster;
BlockFile sharedBlockFile;
