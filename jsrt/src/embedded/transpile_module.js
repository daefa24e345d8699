// Build step: turns one of our own TypeScript extension modules into the JavaScript a runtime
// evaluates. Run by node as: transpile_module.js <typescript.js> <input.ts> <output.js>.
// Type errors are not looked for (the editor does that); syntax errors and any non-ASCII byte
// in the output fail the build, since extension sources are kept 7-bit.
"use strict";
const fs = require("fs");
const [typescriptPath, input, output] = process.argv.slice(2);
const ts = require(typescriptPath);
const result = ts.transpileModule(fs.readFileSync(input, "utf8"), {
    fileName: input,
    reportDiagnostics: true,
    compilerOptions: {
        target: ts.ScriptTarget.ES2022,
        module: ts.ModuleKind.ESNext,
        isolatedModules: true,
        sourceMap: false,
    },
});
const errors = (result.diagnostics || []).filter((d) => d.category === ts.DiagnosticCategory.Error);
if (errors.length > 0) {
    for (const d of errors) {
        const text = ts.flattenDiagnosticMessageText(d.messageText, "\n");
        const where = d.file && d.start !== undefined
            ? d.file.getLineAndCharacterOfPosition(d.start) : undefined;
        console.error(`${input}${where ? `:${where.line + 1}:${where.character + 1}` : ""}: ${text}`);
    }
    process.exit(1);
}
const nonAscii = result.outputText.search(/[^\x00-\x7f]/);
if (nonAscii >= 0) {
    console.error(`${input}: non-ASCII character in the output at offset ${nonAscii}`);
    process.exit(1);
}
fs.writeFileSync(output, result.outputText);
