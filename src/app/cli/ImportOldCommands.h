/*
 * Registration hook for the import-old command of the command line tool.
 */
#pragma once

class CliRegistry;

void addImportOldCommands(CliRegistry &registry);
