/*
 * Declares the function that registers the backup, restore and verify-backup commands.
 */
#pragma once

class CliRegistry;

void addBackupCommands(CliRegistry &registry);
