#pragma once

#include "CliCommand.h"

// stashly-cli relocate DIR [--copy | --move] | relocate PACKAGE | relocate --default
void addRelocateCommands(CliRegistry &registry);
