import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { asSchema } from 'ai';
import { timeTool } from '../src/tools/time-tool.js';
import { ToolCatalog } from '../src/tools/tool-catalog.js';

describe('tool catalog', () => {
  it('converts a built-in tool input schema once, not for every request', async () => {
    const catalog = new ToolCatalog([timeTool()], undefined);
    const [first] = await catalog.forRequest();
    const [second] = await catalog.forRequest();
    const a = asSchema(first!.tool.inputSchema);
    const b = asSchema(second!.tool.inputSchema);
    assert.equal(a, b);
    const converted = await a.jsonSchema;
    assert.equal(converted, await b.jsonSchema);
    assert.deepEqual(Object.keys((converted as { properties: object }).properties), ['timeZone']);
  });
});
