// Drives the automation build of the app through WebKitWebDriver: title,
// app_meta through the bridge and, with the real UI embedded, a search for
// "taberu" whose first result is read back. Saves a screenshot.
// Usage (under a display): node webdriver_smoke.mjs APP SCREENSHOT.png [--expect-ui]
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { driverClient, driverPort, until } from "../../ui/e2e/webdriver.mjs";

const [app, screenshot, flag] = process.argv.slice(2);
const expectUi = flag === "--expect-ui";
const port = driverPort();
// Every call gives up well inside the test's own time limit.
const call = driverClient(`http://127.0.0.1:${port}`, { timeoutMs: 30000 });
const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "inherit", "inherit"] });
let failures = 0;
const check = (ok, what, detail = "") => {
  console.log(`${ok ? "ok" : "FAIL"}: ${what}${detail ? ` -- ${detail}` : ""}`);
  if (!ok) failures++;
};
const waitFor = (what, probe) => until(what, probe, 15000, 200);

let session;
try {
  await waitFor("the driver", () => call("GET", "/status").then((v) => v.ready));
  const started = Date.now();
  const created = await call("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: app, args: [] } } },
  });
  session = created.sessionId;
  const s = `/session/${session}`;
  const title = await waitFor("the entry page", async () => {
    const ready = await call("POST", `${s}/execute/sync`, { script: "return document.readyState", args: [] });
    return ready === "complete" ? call("GET", `${s}/title`) : null;
  });
  console.log(`entry page ready ${Date.now() - started} ms after the session was requested`);
  check(title === "Veltori", "page title", title);
  const meta = await call("POST", `${s}/execute/async`, {
    script: "const done = arguments[arguments.length - 1];" +
      "window.__VELTORI__.invoke('app_meta').then(done, (e) => done({ error: String(e) }));",
    args: [],
  });
  check(meta && meta.version === "1.0.2" && meta.os === "linux", "app_meta through the bridge", JSON.stringify(meta));

  if (expectUi) {
    const input = await waitFor("the search box", async () => {
      const found = await call("POST", `${s}/elements`, { using: "css selector", value: "input" });
      return found.length ? Object.values(found[0])[0] : null;
    });
    console.log(`search box ready ${Date.now() - started} ms after the session was requested`);
    await call("POST", `${s}/element/${input}/value`, { text: "taberu" });
    const first = await waitFor("a result", async () => {
      const rows = await call("POST", `${s}/elements`, { using: "css selector", value: ".result-row" });
      return rows.length ? call("GET", `${s}/element/${Object.values(rows[0])[0]}/text`) : null;
    });
    check(first.includes("食べる"), "first result for taberu", first.replace(/\s+/g, " "));
  } else {
    console.log("the UI is not built yet: the search part is skipped");
  }
  writeFileSync(screenshot, Buffer.from(await call("GET", `${s}/screenshot`), "base64"));
  console.log(`screenshot: ${screenshot}`);
} catch (e) {
  check(false, "automation run", String(e.message || e));
} finally {
  if (session) await call("DELETE", `/session/${session}`, undefined, 10000).catch(() => {});
  driver.kill();
}
console.log(`${failures} failed`);
process.exit(failures ? 1 : 0);
