// The command areas of the main window. Each area's file registers the handlers and enabling rules of
// its commands; a command of an area that no handler answers yet stands disabled in the menus.
#pragma once

namespace vellum {

class CommandRegistry;

void RegisterFileCommands(CommandRegistry& r);            // FileCommands.cpp
void RegisterPrintCommands(CommandRegistry& r);           // PrintCommands.cpp
void RegisterEditCommands(CommandRegistry& r);            // EditCommands.cpp
void RegisterSearchCommands(CommandRegistry& r);          // SearchCommands.cpp
void RegisterExchangeCommands(CommandRegistry& r);        // ExchangeCommands.cpp
void RegisterLinkCommands(CommandRegistry& r);            // LinkCommands.cpp
void RegisterFormatCommands(CommandRegistry& r);          // FormatCommands.cpp
void RegisterInsertCommands(CommandRegistry& r);          // InsertCommands.cpp
void RegisterPictureCommands(CommandRegistry& r);         // PictureCommands.cpp
void RegisterTableCommands(CommandRegistry& r);           // TableCommands.cpp
void RegisterObjectCommands(CommandRegistry& r);          // ObjectCommands.cpp
void RegisterFrameCommands(CommandRegistry& r);           // FrameCommands.cpp
void RegisterPageCommands(CommandRegistry& r);            // PageCommands.cpp
void RegisterPageNavigationCommands(CommandRegistry& r);  // PageNavigationCommands.cpp
void RegisterViewCommands(CommandRegistry& r);            // ViewCommands.cpp
void RegisterToolsCommands(CommandRegistry& r);           // ToolsCommands.cpp
void RegisterOptionsCommands(CommandRegistry& r);         // OptionsCommands.cpp
void RegisterHelpCommands(CommandRegistry& r);            // HelpCommands.cpp

}  // namespace vellum
