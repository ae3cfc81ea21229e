#pragma once

#include "CliCommand.h"

// stashly-cli insurance policy add | coverage add | totals.
void addInsuranceCommands(CliRegistry &registry);

class ManagedObjectContext;

// Splits POLICY/COVERAGE at the slash that names an existing policy with that
// coverage (names may hold slashes themselves); false when none does.
bool cliSplitInsurance(ManagedObjectContext &context, const QString &text, QString *policy, QString *coverage);
