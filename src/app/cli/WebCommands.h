#pragma once

#include "CliCommand.h"

// stashly-cli web-group, website and keep-page: the web groups of the source
// list and their websites, and keeping a page as a web archive.
void addWebCommands(CliRegistry &registry);
