#pragma once

class CliRegistry;

// Attachments: attach files (or pages), list and detach them.
void addFileCommands(CliRegistry &registry);
