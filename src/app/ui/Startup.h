#pragma once

// The program's units prepare their program-wide values in one fixed order before the entry
// runs, and release them in the reverse order after it. Later units join at their place in
// the order.
void InitializeUnits();
void FinalizeUnits();
