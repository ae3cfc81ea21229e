#pragma once

#include "CliCommand.h"

// stashly-cli category list | add | edit | details: categories through the
// same controller as their sheets in the window.
void addCategoryCommands(CliRegistry &registry);
