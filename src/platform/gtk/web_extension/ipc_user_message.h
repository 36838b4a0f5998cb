#pragma once

// What the web-process module and the shell agree on.
namespace orvel::platform::gtk {

// Sent once for each top-level document, when its window object is made and before any script runs
// in it: (its token, its origin as its scripts read `self.origin`).
inline constexpr const char* kDocumentUserMessageName = "orvel-document";
inline constexpr const char* kDocumentUserMessageType = "(ss)";

// Sent for each text that a top-level document posts through `window.ipc.postMessage`: (the
// document's token, its origin, the address it was loaded at, the text's UTF-8 bytes). The text
// travels as bytes: it may hold U+0000.
inline constexpr const char* kIpcUserMessageName = "orvel-ipc-message";
inline constexpr const char* kIpcUserMessageType = "(sssay)";

// The window property, neither writable nor configurable, that holds a top-level document's token
// from before its first script; the shell's scripts check it before they do anything.
inline constexpr const char* kDocumentTokenProperty = "__ORVEL_DOCUMENT__";

// A token: this many lower-case hexadecimal digits (128 random bits).
inline constexpr unsigned kDocumentTokenLength = 32;

// The file name of the module, looked for in the folder given to the engine.
inline constexpr const char* kIpcExtensionFile = "liborvel-ipc.so";

}  // namespace orvel::platform::gtk
