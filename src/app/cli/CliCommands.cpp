/*
 * Builds the table of stashly-cli commands: each command group adds its own entries to one
 * registry.
 */
#include "BackupCommands.h"
#include "CategoryCommands.h"
#include "CliCommand.h"
#include "DecodeCommands.h"
#include "DeleteCommands.h"
#include "ExchangeCommands.h"
#include "FileCommands.h"
#include "ImportOldCommands.h"
#include "InboxCommands.h"
#include "InsuranceCommands.h"
#include "LibraryCommands.h"
#include "NavigationCommands.h"
#include "PhotoCommands.h"
#include "PredicateCommands.h"
#include "RecordCommands.h"
#include "ReferenceListCommands.h"
#include "RelocateCommands.h"
#include "ReportCommands.h"
#include "ScanCommands.h"
#include "SettingsCommands.h"
#include "StoreCommands.h"
#include "ThumbnailCommands.h"
#include "WebCommands.h"

// Every add function gets the same registry in turn, and the filled registry is returned by value.
// A new command group needs its header included above and its add call here.
CliRegistry makeCliRegistry()
{
    CliRegistry registry;
    addLibraryCommands(registry);
    addSettingsCommands(registry);
    addStoreCommands(registry);
    addPredicateCommands(registry);
    addDecodeCommands(registry);
    addRecordCommands(registry);
    addNavigationCommands(registry);
    addExchangeCommands(registry);
    addReportCommands(registry);
    addBackupCommands(registry);
    addReferenceListCommands(registry);
    addFileCommands(registry);
    addDeleteCommands(registry);
    addInboxCommands(registry);
    addScanCommands(registry);
    addWebCommands(registry);
    addCategoryCommands(registry);
    addInsuranceCommands(registry);
    addThumbnailCommands(registry);
    addRelocateCommands(registry);
    addPhotoCommands(registry);
    addImportOldCommands(registry);
    return registry;
}
