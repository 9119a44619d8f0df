#pragma once
// Wires the warning check list, the port dialog and printing into the
// controller's hooks, over the main window's tree and sheet:
//   controller.SetHooks(MakeShellHooks(controller, window, preferences, text));
// and the character editor into the cells' dialog seam through
// CharacterEditorDialogs (see CharacterEditor.h).
#include "shell/AppController.h"

class Preferences;
class TextStore;
class TForm1;

AppHooks MakeShellHooks(AppControllerBase& controller, TForm1& window, Preferences& preferences, TextStore& text);
