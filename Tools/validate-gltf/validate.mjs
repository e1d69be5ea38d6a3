// Checks glTF binary files with the Khronos validator (npm gltf-validator, installed by the
// set-up). Prints each file's error and warning counts and its errors; exits 1 when any file has
// an error, 2 when the validator is missing.
// Usage: node validate.mjs FILE.glb...   (NODE_PATH names the folder holding the validator)
import { createRequire } from "node:module";
import { readFile } from "node:fs/promises";
import path from "node:path";

const require = createRequire(path.resolve(process.env.NODE_PATH ?? ".", "noop.js"));
let validator;
try {
  validator = require("gltf-validator");
} catch {
  console.error("validate-gltf: the npm package gltf-validator is not installed (Tools/install-packages)");
  process.exit(2);
}

let failed = false;
for (const file of process.argv.slice(2)) {
  const report = await validator.validateBytes(new Uint8Array(await readFile(file)), {
    maxIssues: 0,
    externalResourceFunction: () => Promise.reject(new Error("external resources are not read")),
  });
  const { numErrors, numWarnings, messages } = report.issues;
  console.log(`${file}: ${numErrors} errors, ${numWarnings} warnings`);
  for (const m of messages.filter((m) => m.severity === 0).slice(0, 20))
    console.log(`  ${m.code} at ${m.pointer}: ${m.message}`);
  if (numErrors > 0) failed = true;
}
process.exit(failed ? 1 : 0);
