// What the extraction driver needs of the installer's window when it runs without one: the
// application record with its target field, and the error message box. Everything else it
// calls is libos2's, on the emulated machine.
#pragma once

// Starts PM on the headless display and creates the target field (appGlobals->hwndTargetEntry):
// each text the driver puts there, an entry's name, is printed on standard output as a line,
// as the installer shows it (backslashes) or with the host's slashes, its control characters
// escaped.
// False when PM cannot be started; nothing is left open then.
bool OpenHeadlessFront();
// Whether the next names put in the field are printed (at first they are): a tool that extracts
// quietly, or a selection, turns it off for the entries it does not show.
void ShowHeadlessNames(bool shown);
void UseHostSlashes(bool hostSlashes);
// Called around each line the front prints (a name on standard output, a message on standard
// error), so that a progress bar can give way to it; none by default.
void SetHeadlessLineHooks(void (*before)(), void (*after)());
// Destroys the field and ends PM.
void CloseHeadlessFront();
