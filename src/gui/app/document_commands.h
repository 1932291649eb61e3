// The File menu's document commands, the file dialogs, and the main
// window's place in the document.
#pragma once

class MainWindow;

void InstallDocumentCommands(MainWindow& window);
