// Drives a wrenfold-mcp through the official MCP TypeScript client over its standard input and
// output, as an assistant does. Usage: node drive.mjs PROGRAM STEPS, STEPS a JSON list such as
// [{"do":"connect"},{"do":"listTools"},{"do":"callTool","name":"list_shelf","arguments":{}},
//  {"do":"ping"},{"do":"request","method":"wrenfold/unknown"},{"do":"close"}].
// Prints one JSON line per step: {"step", "value"} with what the client returned, or
// {"step", "error": {"code", "message"}} with what it threw.

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { EmptyResultSchema } from '@modelcontextprotocol/sdk/types.js';

const [program, stepsText] = process.argv.slice(2);
const steps = JSON.parse(stepsText);
const client = new Client({ name: 'wrenfold-tests', version: '1.0.0' });
const transport = new StdioClientTransport({ command: program, args: [], env: process.env, stderr: 'inherit' });

function print(step, outcome) {
    process.stdout.write(JSON.stringify({ step, ...outcome }) + '\n');
}

for (const step of steps) {
    try {
        let value;
        switch (step.do) {
        case 'connect':
            await client.connect(transport);
            value = {
                serverVersion: client.getServerVersion(),
                capabilities: client.getServerCapabilities(),
                instructions: client.getInstructions(),
            };
            break;
        case 'listTools':
            value = await client.listTools();
            break;
        case 'callTool':
            value = await client.callTool({ name: step.name, arguments: step.arguments ?? {} });
            break;
        case 'ping':
            value = await client.ping();
            break;
        case 'request':
            value = await client.request({ method: step.method, params: step.params ?? {} }, EmptyResultSchema);
            break;
        case 'close': {
            const started = performance.now();
            let exited = null;
            transport._process?.once('exit', (code, signal) => { exited = { code, signal }; });
            await client.close();
            value = { milliseconds: performance.now() - started, exited };
            break;
        }
        default:
            throw new Error('unknown step ' + step.do);
        }
        print(step.do, { value: value ?? null });
    } catch (error) {
        print(step.do, { error: { code: error?.code ?? null, message: String(error?.message ?? error) } });
    }
}
