#pragma once

#include "CliCommand.h"

// lookup CODE: the product a code belongs to; scan: records from pictures of
// codes or from a typed code list.
void addScanCommands(CliRegistry &registry);
