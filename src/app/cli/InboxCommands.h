#pragma once

class CliRegistry;

// stashly-cli inbox list | file: the library's StashInbox folder, and filing
// its entries into records as a drop from the inbox list does.
void addInboxCommands(CliRegistry &registry);
