#pragma once

// What the web-process module and the shell agree on. The module sends one user message per text
// that a top-level document posts through `window.ipc.postMessage`.
namespace orvel::platform::gtk {

inline constexpr const char* kIpcUserMessageName = "orvel-ipc-message";
// (URL of the posting document as the web process knows it, the text's UTF-8 bytes). The text
// travels as bytes: it may hold U+0000.
inline constexpr const char* kIpcUserMessageType = "(say)";

// The file name of the module, looked for in the folder given to the engine.
inline constexpr const char* kIpcExtensionFile = "liborvel-ipc.so";

}  // namespace orvel::platform::gtk
