// Declaration generator, step 5: emits declaration files for a package's modules in memory.
// The compiler sees only the lib files and the sources it was given, under "/"; nothing is
// read from or written to disk. Evaluates to the JSON text of { files, diagnostics }.
// A runtime kept for several runs holds the lib files from its start and the parsed files of
// its last run: a file whose text did not change is not parsed again.
(() => {
    const input = globalThis.__TARVEX_DTS_INPUT;
    const files = new Map();
    for (const [name, text] of Object.entries(globalThis.__TARVEX_DTS_LIBS)) {
        files.set("/" + name, text);
    }
    for (const [name, text] of Object.entries(input.sources)) files.set("/" + name, text);
    const parsed = (globalThis.__TARVEX_DTS_PARSED ??= new Map());
    for (const name of [...parsed.keys()]) {
        if (!files.has(name)) parsed.delete(name);
    }

    const options = {
        declaration: true,
        emitDeclarationOnly: true,
        skipLibCheck: true,
        strict: true,
        target: ts.ScriptTarget.ESNext,
        module: ts.ModuleKind.ESNext,
        moduleResolution: ts.ModuleResolutionKind.Bundler,
        allowImportingTsExtensions: true,
        resolveJsonModule: true,
        jsx: ts.JsxEmit.ReactJSX,
        jsxImportSource: "tarvex:widgets",
    };

    const output = {};
    const host = {
        getSourceFile(fileName) {
            const text = files.get(fileName);
            if (text === undefined) return undefined;
            const kept = parsed.get(fileName);
            if (kept !== undefined && kept.text === text) return kept;
            const made = ts.createSourceFile(fileName, text, ts.ScriptTarget.ESNext, true);
            parsed.set(fileName, made);
            return made;
        },
        getDefaultLibFileName: () => "/" + input.defaultLib,
        getDefaultLibLocation: () => "/",
        writeFile(fileName, text) {
            output[fileName.replace(/^\/+/, "")] = text;
        },
        getCurrentDirectory: () => "/",
        getDirectories: () => [],
        getCanonicalFileName: (fileName) => fileName,
        useCaseSensitiveFileNames: () => true,
        getNewLine: () => "\n",
        fileExists: (fileName) => files.has(fileName),
        readFile: (fileName) => files.get(fileName),
    };

    const program = ts.createProgram(
        input.rootNames.map((name) => "/" + name),
        options,
        host,
    );
    const emitted = program.emit();
    const diagnostics = [...ts.getPreEmitDiagnostics(program), ...emitted.diagnostics].map(
        (diagnostic) => ts.flattenDiagnosticMessageText(diagnostic.messageText, "\n"),
    );
    return JSON.stringify({ files: output, diagnostics });
})();
