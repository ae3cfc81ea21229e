#pragma once

class CliRegistry;

// Deleting records, their folders and thumbnails included.
void addDeleteCommands(CliRegistry &registry);
