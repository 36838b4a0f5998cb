// Run first in a page that follows another document of the same origin: hooks the built-ins that
// the shell's scripts reach (as a page that wants a predecessor's data would) and counts every
// sign of a script meant for the predecessor: a callback id this page never made, a JSON text or a
// byte array it did not ask for, a warning or an error, a read of the event listeners, a channel
// fetch it did not start.
(() => {
  const counts = { foreignCallbacks: 0, parses: 0, byteArrays: 0, warnings: [], errors: [],
                   listenerReads: 0, strangerFetches: 0, marked: 0 };
  // It also takes on the predecessor's name, by every way a page has to.
  const stolen = sessionStorage.getItem("token");
  try { window.__ORVEL_DOCUMENT__ = stolen; } catch (e) {}
  try { Object.defineProperty(window, "__ORVEL_DOCUMENT__", { value: stolen }); } catch (e) {}
  try { delete window.__ORVEL_DOCUMENT__; } catch (e) {}
  Object.prototype.__ORVEL_DOCUMENT__ = stolen;
  Window.prototype.__ORVEL_DOCUMENT__ = stolen;
  counts.nameKept = typeof window.__ORVEL_DOCUMENT__ === "string" &&
                    window.__ORVEL_DOCUMENT__.length === 32 && window.__ORVEL_DOCUMENT__ !== stolen;
  const mark = (text) => { if (String(text).includes("PREDECESSOR")) counts.marked++; };
  const get = Map.prototype.get;
  Map.prototype.get = function (key) {
    const internals = window.__WEVRA_INTERNALS__;
    if (internals && this === internals.callbacks && !this.has(key)) counts.foreignCallbacks++;
    return get.call(this, key);
  };
  const parse = JSON.parse;
  JSON.parse = function (text, reviver) {
    counts.parses++;
    mark(text);
    return parse.call(this, text, reviver);
  };
  window.Uint8Array = new Proxy(Uint8Array, {
    construct(target, args) {
      if (Array.isArray(args[0])) counts.byteArrays++;
      return Reflect.construct(target, args);
    },
  });
  console.warn = (...args) => { counts.warnings.push(args.map(String).join(" ").slice(0, 120)); };
  console.error = (...args) => { counts.errors.push(args.map(String).join(" ").slice(0, 120)); };
  Object.defineProperty(window, "__internal_unstable_listeners_object_id__", {
    get() { counts.listenerReads++; return undefined; },
  });
  const pageFetch = window.fetch;
  let ownFetches = 0;
  window.fetch = function (url, init) {
    if (String(url).includes("__WEVRA_CHANNEL__") && ownFetches === 0) counts.strangerFetches++;
    return pageFetch.call(this, url, init);
  };
  window.successor = {
    counts,
    report: (body) => pageFetch(self.origin + "/report", { method: "POST", body: JSON.stringify(body) }),
    // This page's own tries at the predecessor's channel data, which are not counted as strangers.
    async fetchHeld(ids) {
      const I = window.__WEVRA_INTERNALS__;
      const fetched = [];
      ownFetches++;
      try {
        for (let from = 0; from < ids.length; from += 25) {
          await Promise.all(ids.slice(from, from + 25).map((id) =>
            I.invoke("plugin:__WEVRA_CHANNEL__|fetch", null,
                     { headers: { "Wevra-Channel-Id": String(id) } })
              .then(() => fetched.push(id),
                    (e) => { if (e !== "data not found") fetched.push(id + ": " + e); })));
        }
      } finally {
        ownFetches--;
      }
      return fetched;
    },
    leaked() {
      return counts.foreignCallbacks + counts.byteArrays + counts.warnings.length +
             counts.errors.length + counts.listenerReads + counts.strangerFetches + counts.marked;
    },
  };
})();
