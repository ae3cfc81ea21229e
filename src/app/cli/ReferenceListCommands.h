#pragma once

#include "CliCommand.h"

// location, payment and currency: list, add and remove entries of the reference lists.
void addReferenceListCommands(CliRegistry &registry);
