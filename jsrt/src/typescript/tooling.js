// The tooling isolate's driver: runs after the TypeScript compiler (global `ts`) and evaluates
// to the object the host calls. Results are plain values and typed arrays the host reads
// without a JSON round trip. Offsets are UTF-16, as TypeScript counts; the host converts.
"use strict";
(() => {
    // SyntaxKind maps several names to one value (FirstToken, LastKeyword...); keep the first,
    // which is the kind's real name.
    const kindNames = [];
    for (const [name, value] of Object.entries(ts.SyntaxKind)) {
        if (typeof value === "number" && kindNames[value] === undefined) kindNames[value] = name;
    }

    const compilerOptions = {
        target: ts.ScriptTarget.ES2022,
        module: ts.ModuleKind.ESNext,
        jsx: ts.JsxEmit.ReactJSX,
        jsxImportSource: "tarvex:widgets",
        newLine: ts.NewLineKind.LineFeed,
        removeComments: false,
    };

    // Each diagnostic as [start, length, line, column, code, message]; line and column are
    // zero-based, -1 when the diagnostic has no position.
    function flattenDiagnostics(diagnostics) {
        const flat = [];
        for (const d of diagnostics) {
            if (d.category !== ts.DiagnosticCategory.Error) continue;
            let line = -1;
            let column = -1;
            if (d.file && d.start !== undefined) {
                ({ line, character: column } = d.file.getLineAndCharacterOfPosition(d.start));
            }
            const message = ts.flattenDiagnosticMessageText(d.messageText, "\n");
            flat.push([d.start ?? -1, d.length ?? 0, line, column, d.code, message]);
        }
        return flat;
    }

    // The interop handle factories of "tarvex:core". A handle is named after the constant it is
    // assigned to, but the factories need the name as their first argument at run time.
    const kHandleFactories = ["createState", "createEvent", "createProcedure", "createDerived"];

    function mayDeclareHandles(source) {
        return source.includes("tarvex:core") && kHandleFactories.some((f) => source.includes(f));
    }

    // Local names under which the factories are imported (as values) from "tarvex:core".
    function factoryImports(file) {
        const locals = new Set();
        for (const statement of file.statements) {
            if (!ts.isImportDeclaration(statement)) continue;
            const from = statement.moduleSpecifier;
            if (!ts.isStringLiteral(from) || from.text !== "tarvex:core") continue;
            const clause = statement.importClause;
            if (!clause || clause.isTypeOnly) continue;
            const bindings = clause.namedBindings;
            if (!bindings || !ts.isNamedImports(bindings)) continue;
            for (const specifier of bindings.elements) {
                if (specifier.isTypeOnly) continue;
                const imported = (specifier.propertyName ?? specifier.name).text;
                if (kHandleFactories.includes(imported)) locals.add(specifier.name.text);
            }
        }
        return locals;
    }

    // `export const vitals = createState()` runs as `createState("vitals")`: each top-level
    // constant initialised by a factory call without a string first argument gets its own
    // name inserted as that argument. Null when nothing changes, the text does not parse or
    // is no module.
    function injectHandleNames(source, compileName) {
        if (!mayDeclareHandles(source)) return null;
        const file = ts.createSourceFile(compileName, source, ts.ScriptTarget.ESNext, true);
        if (file.parseDiagnostics.length > 0 || !ts.isExternalModule(file)) return null;
        const factories = factoryImports(file);
        if (factories.size === 0) return null;
        const insertions = [];
        for (const statement of file.statements) {
            if (!ts.isVariableStatement(statement)) continue;
            for (const declaration of statement.declarationList.declarations) {
                const call = declaration.initializer;
                if (!ts.isIdentifier(declaration.name) || !call || !ts.isCallExpression(call)) {
                    continue;
                }
                if (!ts.isIdentifier(call.expression) || !factories.has(call.expression.text)) {
                    continue;
                }
                const first = call.arguments[0];
                if (first && ts.isStringLiteral(first)) continue;
                const name = JSON.stringify(declaration.name.text);
                // Before the first argument (a spread's "..." included), else before ")".
                if (first) insertions.push([first.getStart(file), name + ", "]);
                else insertions.push([call.end - 1, name]);
            }
        }
        if (insertions.length === 0) return null;
        insertions.sort((a, b) => a[0] - b[0]);
        let text = source;
        for (let i = insertions.length - 1; i >= 0; --i) {
            const [at, inserted] = insertions[i];
            text = text.slice(0, at) + inserted + text.slice(at);
        }
        return text;
    }

    const kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const kDigitValues = new Int8Array(128).fill(-1);
    for (let i = 0; i < kBase64Digits.length; ++i) kDigitValues[kBase64Digits.charCodeAt(i)] = i;

    // The source line (zero-based) of each output line's first mapping, -1 for a line
    // without one. Fields of a segment: output column, source, source line, column, name.
    function firstSourceLines(mappings) {
        const lines = [];
        let sourceLine = 0;
        let first = -1;
        let field = 0;
        let value = 0;
        let shift = 0;
        for (let i = 0; i <= mappings.length; ++i) {
            const c = i < mappings.length ? mappings.charCodeAt(i) : 59;
            if (c === 59 || c === 44) { // ";" ends a line, "," a segment
                field = 0;
                if (c === 59) {
                    lines.push(first);
                    first = -1;
                }
                continue;
            }
            const digit = c < 128 ? kDigitValues[c] : -1;
            if (digit < 0) return [];
            value += (digit & 31) * 2 ** shift;
            if (digit & 32) {
                shift += 5;
                continue;
            }
            const delta = value % 2 === 1 ? -Math.floor(value / 2) : value / 2;
            value = 0;
            shift = 0;
            if (field === 2) {
                sourceLine += delta;
                if (first < 0) first = sourceLine;
            }
            ++field;
        }
        return lines;
    }

    function lineStarts(code) {
        const starts = [0];
        for (let at = code.indexOf("\n"); at >= 0; at = code.indexOf("\n", at + 1)) {
            starts.push(at + 1);
        }
        return starts;
    }

    // Lines that begin inside a string or template literal: a blank line there would change
    // the text (or end a continued string).
    function linesInsideLiterals(code, starts) {
        const inside = new Set();
        if (!code.includes("`") && !/\\\r?\n/.test(code)) return inside;
        const file = ts.createSourceFile("output.js", code, ts.ScriptTarget.ESNext, false,
                                         ts.ScriptKind.JS);
        const mark = (from, to) => {
            let low = 0;
            let high = starts.length;
            while (low < high) { // the first line starting after `from`
                const middle = (low + high) >> 1;
                if (starts[middle] <= from) low = middle + 1;
                else high = middle;
            }
            for (let line = low; line < starts.length && starts[line] < to; ++line) {
                inside.add(line);
            }
        };
        const visit = (node) => {
            switch (node.kind) {
            case ts.SyntaxKind.StringLiteral:
            case ts.SyntaxKind.NoSubstitutionTemplateLiteral:
            case ts.SyntaxKind.TemplateHead:
            case ts.SyntaxKind.TemplateMiddle:
            case ts.SyntaxKind.TemplateTail:
                mark(node.getStart(file), node.end);
                return;
            default:
                ts.forEachChild(node, visit);
            }
        };
        visit(file);
        return inside;
    }

    // Blank lines move each output line down to the line it came from, where the output runs
    // ahead of the source (types and type-only imports leave no output): a debugger that
    // cannot read the map still shows and stops on the lines the player wrote. The map's
    // lines move with them.
    function alignToSourceLines(code, map) {
        const wanted = firstSourceLines(map.mappings);
        const groups = map.mappings.split(";");
        const starts = lineStarts(code);
        let inside = null; // parsed for the first blank line only
        const movedGroups = [];
        let aligned = "";
        let copiedUpTo = 0;
        let added = 0;
        for (let line = 0; line < starts.length; ++line) {
            const want = line < wanted.length ? wanted[line] : -1;
            if (want > line + added) inside ??= linesInsideLiterals(code, starts);
            if (want > line + added && !inside.has(line)) {
                const blank = want - line - added;
                aligned += code.slice(copiedUpTo, starts[line]) + "\n".repeat(blank);
                copiedUpTo = starts[line];
                for (let i = 0; i < blank; ++i) movedGroups.push("");
                added += blank;
            }
            if (line < groups.length) movedGroups.push(groups[line]);
        }
        for (let line = starts.length; line < groups.length; ++line) movedGroups.push(groups[line]);
        if (added === 0) return code;
        map.mappings = movedGroups.join(";");
        return aligned + code.slice(copiedUpTo);
    }

    // `compileName` only tells the compiler the dialect (module.tsx, module.mts...); the map
    // names `fileName` as its one source and has no `file` or `sourceRoot`. A map is made
    // even when none is asked for, to keep the output on the source's lines.
    function transpile(source, fileName, compileName, withSourceMap) {
        source = injectHandleNames(source, compileName) ?? source;
        const result = ts.transpileModule(source, {
            fileName: compileName,
            reportDiagnostics: true,
            compilerOptions: {
                ...compilerOptions,
                sourceMap: true,
                inlineSources: withSourceMap,
            },
        });
        const diagnostics = flattenDiagnostics(result.diagnostics ?? []);
        if (diagnostics.length > 0) return { diagnostics };
        const output = result.outputText.replace(/\n?\/\/# sourceMappingURL=[^\n]*\n?$/, "\n");
        const map = JSON.parse(result.sourceMapText);
        const code = alignToSourceLines(output, map);
        if (!withSourceMap) return { code };
        delete map.file;
        delete map.sourceRoot;
        map.sources = [fileName];
        return { code, map: JSON.stringify(map) };
    }

    function hasText(node) {
        return ts.isIdentifier(node) || ts.isPrivateIdentifier(node) ||
            ts.isStringLiteralLike(node) || ts.isNumericLiteral(node) ||
            ts.isBigIntLiteral(node) || ts.isTemplateLiteralKind(node.kind) ||
            ts.isRegularExpressionLiteral(node) || ts.isJsxText(node);
    }

    const kFieldsPerNode = 6;
    const kTypeOnly = 1;
    const kTypeArgument = 2;

    // Nodes in pre-order, each as [kind, start, end, parent, descendantsEnd, flags]; `start`
    // is the first token's position (leading trivia skipped), JSDoc blocks come first among a
    // node's children. `texts` pairs a node index with the node's text (names, literals).
    // Type arguments are flagged: in a flat child list nothing else tells `f<T>(x)` apart
    // from `f(T, x)`.
    function parse(source, compileName) {
        const file = ts.createSourceFile(compileName, source, {
            languageVersion: ts.ScriptTarget.ESNext,
            jsDocParsingMode: ts.JSDocParsingMode.ParseAll,
        }, false);
        const fields = [];
        const texts = [];
        let count = 0;
        const visit = (node, parent, placeFlags) => {
            const index = count++;
            const start = parent < 0 ? 0 : ts.getTokenPosOfNode(node, file);
            const flags = (node.isTypeOnly ? kTypeOnly : 0) | placeFlags;
            fields.push(node.kind, start, node.end, parent, 0, flags);
            if (hasText(node)) texts.push(index, node.text);
            if (node.jsDoc) {
                for (const doc of node.jsDoc) visit(doc, index, 0);
            }
            const typeArguments = node.typeArguments;
            ts.forEachChild(node, (child) => {
                visit(child, index, typeArguments?.includes(child) ? kTypeArgument : 0);
            });
            fields[index * kFieldsPerNode + 4] = count;
        };
        visit(file, -1, 0);
        return {
            nodes: new Int32Array(fields),
            texts,
            diagnostics: flattenDiagnostics(file.parseDiagnostics),
            isModule: ts.isExternalModule(file),
        };
    }

    return { version: ts.version, kindNames, transpile, injectHandleNames, parse };
})();
