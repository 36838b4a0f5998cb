"use strict";
// Every change a script can try on a window's `ipc`, its object and its postMessage, written in
// the realm that loads this file (its own Object and Reflect, its own property accesses).
function ipcChanges(win) {
  const evil = function evil() {};
  return {
    assignMember: () => { win.ipc.postMessage = evil; },
    deleteMember: () => { delete win.ipc.postMessage; },
    defineMember: () => { Object.defineProperty(win.ipc, "postMessage", { value: evil }); },
    defineMemberGetter: () => { Object.defineProperty(win.ipc, "postMessage", { get: () => evil }); },
    makeMemberWritable: () => { Object.defineProperty(win.ipc, "postMessage", { writable: true }); },
    makeMemberConfigurable: () => { Object.defineProperty(win.ipc, "postMessage", { configurable: true }); },
    reflectSetMember: () => Reflect.set(win.ipc, "postMessage", evil),
    reflectDeleteMember: () => Reflect.deleteProperty(win.ipc, "postMessage"),
    reflectDefineMember: () => Reflect.defineProperty(win.ipc, "postMessage", { value: evil }),
    addMember: () => { win.ipc.extra = 1; },
    setPrototype: () => { Object.setPrototypeOf(win.ipc, { postMessage: evil }); },
    assignProto: () => { win.ipc.__proto__ = { postMessage: evil }; },
    reflectSetPrototype: () => Reflect.setPrototypeOf(win.ipc, null),
    assignWindowIpc: () => { win.ipc = { postMessage: evil }; },
    deleteWindowIpc: () => { delete win.ipc; },
    defineWindowIpc: () => { Object.defineProperty(win, "ipc", { value: { postMessage: evil } }); },
    defineWindowIpcGetter: () => { Object.defineProperty(win, "ipc", { get: () => ({ postMessage: evil }) }); },
    functionPrototype: () => { Object.setPrototypeOf(win.ipc.postMessage, { call: evil, apply: evil }); },
    functionMember: () => { win.ipc.postMessage.call = evil; },
    functionDefine: () => { Object.defineProperty(win.ipc.postMessage, "bind", { value: evil }); },
  };
}

// Tries each change: "threw", "refused" (a Reflect call answered false) or "done", and whether
// `intact()` still holds afterwards.
function tryChanges(changes, intact) {
  const out = {};
  for (const [name, change] of Object.entries(changes)) {
    let outcome;
    try {
      outcome = change() === false ? "refused" : "done";
    } catch (e) {
      outcome = "threw";
    }
    out[name] = [outcome, intact()];
  }
  return out;
}
