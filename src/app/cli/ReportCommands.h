#pragma once

#include "CliCommand.h"

// stashly-cli report: the summary report of a row and search, as a PDF or HTML file.
void addReportCommands(CliRegistry &registry);
