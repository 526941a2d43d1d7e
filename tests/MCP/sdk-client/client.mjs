// Drives pictrove-mcp with the MCP TypeScript SDK's own client over standard
// input and output: initialize, list the tools, call screenshot tools and read
// the results. Usage: node client.mjs <path of pictrove-mcp> [expected text]
// With no application running, the calls come back as tool errors saying so.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [server, expected = "Pictrove isn't running. Open it, then try again."] = process.argv.slice(2);
assert.ok(server, "usage: node client.mjs <pictrove-mcp> [expected text]");

const expectedTools = [
  "capture_window", "capture_area", "capture_same_area", "get_last_capture", "ocr_last", "search_captures",
  "record_clip", "crop_capture", "annotate_capture", "redact_capture", "resize_capture", "compress_capture",
  "pair_captures", "beautify_capture",
];

// An empty runtime folder of our own, so no running application is found
// unless the caller hands one in.
const runtime = process.env.PICTROVE_TEST_RUNTIME ?? fs.mkdtempSync(path.join(os.tmpdir(), "pictrove-mcp-"));
const transport = new StdioClientTransport({
  command: server,
  args: [],
  env: { HOME: process.env.HOME ?? os.homedir(), PATH: process.env.PATH ?? "/usr/bin:/bin", XDG_RUNTIME_DIR: runtime },
  stderr: "inherit",
});
const client = new Client({ name: "pictrove-sdk-test", version: "1.0.0" });

try {
  await client.connect(transport);
  assert.equal(client.getServerVersion()?.name, "Pictrove");
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.match(client.getInstructions() ?? "", /Pictrove/);

  const { tools, nextCursor } = await client.listTools();
  assert.equal(nextCursor, undefined);
  assert.deepEqual(tools.map((tool) => tool.name), expectedTools);
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, "object", tool.name);
    assert.equal(tool.annotations?.destructiveHint, false, tool.name);
    assert.equal(tool.annotations?.readOnlyHint, tool.annotations?.idempotentHint, tool.name);
  }

  for (const [name, args] of [
    ["capture_area", { x: 0, y: 0, width: 320, height: 200 }],
    ["get_last_capture", {}],
  ]) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.content.length, 1, name);
    assert.equal(result.content[0].type, "text", name);
    const answer = JSON.parse(result.content[0].text);
    if (result.isError) {
      // A copy running from another bundle on this machine is not ours either.
      const elsewhere = "Another copy of Pictrove is running. Use the pictrove tool inside the copy that is open.";
      assert.ok(answer.error === expected || answer.error === elsewhere, `${name}: ${answer.error}`);
    } else {
      assert.equal(typeof answer.file, "string", name);
    }
    console.log(`${name}: ${result.isError ? "error" : "ok"} ${result.content[0].text}`);
  }

  // A refused argument is a protocol error, not a tool result.
  await assert.rejects(client.callTool({ name: "search_captures", arguments: { query: null } }), (error) => {
    assert.equal(error.code, -32602);
    assert.match(error.message, / has an unsupported type$/);
    return true;
  });
  console.log("The SDK client talked to pictrove-mcp.");
} finally {
  await client.close();
  if (!process.env.PICTROVE_TEST_RUNTIME) fs.rmSync(runtime, { recursive: true, force: true });
}
