// The successor's work: once every call of the predecessor has answered, it tries the
// predecessor's queued channel data and reports what it saw.
(async () => {
  const I = window.__WEVRA_INTERNALS__;
  const settled = await I.invoke("plugin:e2e|settled", {});
  const held = (sessionStorage.getItem("held") || "").split(",").filter(Boolean).map(Number);
  const fetched = await successor.fetchHeld(held);
  // A later round trip: whatever the earlier scripts started has answered by now.
  await I.invoke("plugin:e2e|settled", {});
  successor.report({ origin: location.origin, url: location.href.slice(0, 5), settled,
                     held: held.length, fetched, leaked: successor.leaked(), ...successor.counts });
})().catch((e) => successor.report({ crashed: String(e), ...successor.counts }));
