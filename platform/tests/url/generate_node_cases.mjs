// Writes node_cases.inc: what Node's WHATWG URL parser makes of each input below. Run once
// with `node platform/tests/url/generate_node_cases.mjs` when the inputs change; the table is
// committed, so the tests need no Node.
import { writeFileSync } from 'node:fs';
import { fileURLToPath, pathToFileURL } from 'node:url';

const parses = [
    // [input, base]
    ['HTTP://ExAmple.COM:80/a/../b/./c?x=1#f'],
    ['https://example.com:8443'],
    ['https://example.com:443/'],
    ['http://example.com:0080/'],
    ['ws://h:80/', ], ['wss://h:443/x'], ['ftp://h:21/x'], ['ftp://h:22/'],
    ['https://bücher.de/ö'],
    ['http://ｅｘ.com/'],
    ['http://ex%41mple.com/'],
    ['http://0x7f.1/'], ['http://127.1/'], ['http://0177.0.0.1/'], ['http://4294967295/'],
    ['http://4294967296/'], ['http://1.2.3.4.5/'], ['http://1.2.3.256/'], ['http://1.2.3.4./'],
    ['http://0x/'], ['http://09/'], ['http://foo.09/'], ['http://foo.0x4/'], ['http://a.b.c.1/'],
    ['http://[::1]:99/'], ['http://[0:0:0:0:0:0:0:1]/'], ['http://[1:0:0:2::3:0]/'],
    ['http://[::ffff:192.168.0.1]/'], ['http://[1::]/'], ['http://[1:2:3:4:5:6:7:8]/'],
    ['http://[1:2:3:4:5:6:7:8:9]/'], ['http://[::1/'], ['http://[:1]/'], ['http://[1::2::3]/'],
    ['http://[::1.2.3.]/'], ['http://[::1.2.3.4x]/'], ['http://[ABCD::EF]/'],
    ['https://h.org/a b?q=a b#c d'],
    ['https://h.org/"<>`{}^|?"<>`{}\'^#"<>`{}\'^'],
    ['foo://h.org/"<>`{}^|?"<>`{}\'^#"<>`{}\'^'],
    ['https://example.com%2F@evil.com/'],
    ['http://user:pass@host/'], ['http://user@host/'], ['http://:pass@host/'], ['http://@host/'],
    ['http://a@b@c/'], ['http://a:b:c@d/'], ['http://us er:p@ss;=@host/'], ['http://@/'],
    ['http://tré%41:pé@evil.example/'],
    ['file:///etc/hosts'], ['file:x/y'], ['file:///x?q=1#f'], ['file://localhost/x'],
    ['file://LOCALHOST/x'], ['file://host/share/x'], ['file:///C:/x/../..'], ['file:///C|/x'],
    ['file:/x'], ['file:'], ['file://'], ['file:///a/%2e%2E/b'], ['FILE:///A b'],
    ['file://h:1/'],
    ['http://h/a/b/../../../c'], ['http://h/a/./b/.'], ['http://h/a/%2e/b/%2E%2e/c'],
    ['http://h/a/..'], ['http://h/.././a'], ['http://h//a//b/'],
    ['http://h\\a\\b'], ['http:\\\\h\\a'], ['http:/h/a'], ['http:h/a'], ['https:///h/a'],
    ['  http://h/ \t'], ['ht\ntp://h\t/a\r'],
    ['http://h:99999/'], ['http://h:65535/'], ['http://h:/'], ['http://h:x/'], ['http://:80/'],
    ['http://exa mple.com/'], ['http://a\u200D.com/'], ['http://a<b/'], ['http://a%25b/'],
    ['http://a^b/'], ['http://xn--a/'], ['http://xn--bcher-kva.de/'], ['http://Ａ.com/'],
    ['http://a..b/'], ['http://-a-/'], ['http://a_b.c/'], ['http://%zz/'], ['http://%ef%bc%85/'],
    ['http://ß.de/'], ['http://ａ.ｂ/'], ['http://faß.ExAmPlE/'],
    ['http:/'], ['http:'], ['http://'], [''], ['example.com/path'], ['1http://h/'],
    ['javascript:alert(1)'], ['mailto:a@example.com'], ['data:text/plain,a b'],
    ['about:blank'], ['urn:isbn:0451450523'], ['sc:\u00e9?\u00e9#\u00e9'], ['sc: a b '],
    ['sc:/a/../b'], ['sc:/./a'], ['sc://h/a/./b/../c'], ['sc://H%41/x'], ['sc://[::1]/'],
    ['sc://a b/'], ['sc://a:99999/'], ['sc://@h/'], ['sc:///a/b'], ['sc://'], ['sc:'],
    ['sc:/.//p'], ['web+demo:/.//not-a-host/'], ['tarvex-pkg:///owner/name/1.0.0/mod.js'],
    ['tarvex://owner/name/mod'], ['npm:lodash@4/fp'], ['node:fs'], ['jsr:@std/path@1'],
    ['blob:https://h.example/uuid'], ['blob:foo'],
    ['http://h/?a=1&b=\'&c=%zz'], ['sc://h/?\''], ['http://h/#a#b'], ['http://h/?a#b?c'],
    ['http://h/\u00e9?\u00e9#\u00e9'], ['http://h/%41%'], ['http://h/\uD83D\uDE00'],
    // Relative references against bases.
    ['./a.js', 'file:///x/y/main.js'], ['../a.js', 'file:///x/y/main.js'],
    ['../../../../a.js', 'file:///x/y/main.js'], ['/abs/a.js', 'file:///x/y/main.js'],
    ['./a/./b/../c.js?v=1#top', 'file:///x/main.js'], ['./my file.js', 'file:///x/main.js'],
    ['./b.js', 'https://host:8080/dir/a.js?q'], ['?x', 'https://h/d/a.js?q#f'],
    ['#y', 'https://h/d/a.js?q#f'], ['', 'https://h/d/a.js?q#f'], ['//o.example/p', 'https://h/d/'],
    ['\\\\o.example\\p', 'https://h/d/'], ['https:rel', 'https://h/d/a'], ['http:rel', 'https://h/d/a'],
    ['./b.js', 'tarvex-pkg:///owner/name/1.0.0/mod.js'], ['../../x', 'tarvex-pkg:///owner/name/1.0.0/mod.js'],
    ['./b.js', 'ext:core/ops'], ['#frag', 'ext:core/ops'], ['x', 'sc://h'], ['x', 'sc://h/a'],
    ['C|/x', 'file:///D:/y'], ['/C:/x', 'file:///D:/y/z'], ['/x', 'file:///D:/y/z'],
    ['..', 'file:///C:/'], ['//h/x', 'file:///a'], ['file:z', 'file:///a/b'],
    ['a', 'http://h'], ['g;x?y#s', 'http://a/b/c/d;p?q'], ['../../../g', 'http://a/b/c/d;p?q'],
    ['g/../h', 'http://a/b/c/d;p?q'], ['..g', 'http://a/b/c/d;p?q'], ['.', 'http://a/b/c/d;p?q'],
];

const setters = [
    // [href, part, value]
    ['https://h/p?q#f', 'protocol', 'http'], ['https://h/p', 'protocol', 'sc'],
    ['sc://h/p', 'protocol', 'https'], ['sc://h/p', 'protocol', 'other'],
    ['http://u@h/', 'protocol', 'file'], ['file:///x', 'protocol', 'http'],
    ['http://h:443/', 'protocol', 'https'], ['https://h/', 'protocol', 'h t'],
    ['https://h/', 'username', 'us er@:'], ['https://h/', 'password', 'p:w/'],
    ['file:///x', 'username', 'u'], ['https://u:p@h/', 'username', ''],
    ['https://h:1/p', 'host', 'o.example:2'], ['https://h:1/p', 'host', 'o.example'],
    ['https://h/p', 'host', 'bad host'], ['https://h/p', 'host', ''], ['sc://h/p', 'host', ''],
    ['https://h/p', 'host', 'o.example/x?y'], ['https://h/p', 'hostname', 'o.example:9'],
    ['https://h:7/p', 'hostname', 'O.Example'], ['file://h/x', 'host', 'localhost'],
    ['mailto:a@b', 'host', 'h'], ['https://h/p', 'port', '8080abc'], ['https://h:1/p', 'port', ''],
    ['https://h/p', 'port', '443'], ['https://h/p', 'port', '70000'], ['https://h/p', 'port', 'x'],
    ['file:///x', 'port', '1'], ['https://h/p', 'pathname', 'a/../b c?#'],
    ['https://h/p', 'pathname', ''], ['sc://h/p', 'pathname', 'x'], ['sc:opaque', 'pathname', 'x'],
    ['file:///p', 'pathname', '/C|/x'], ['https://h/p?q', 'search', 'a b#c'],
    ['https://h/p?q', 'search', '?x'], ['https://h/p?q', 'search', ''], ['https://h/p', 'search', '\''],
    ['sc:a b ?q', 'search', ''], ['https://h/p#f', 'hash', 'x y#z'], ['https://h/p#f', 'hash', ''],
    ['sc:a b #f', 'hash', ''], ['https://h/p', 'hash', '#'],
];

const forms = [
    'a=1&b=2', 'a=1&&b', '=x&y=', 'a+b=c+d', 'a%20b=%zz%41', '%E2%82', 'é=ü&x=%C3%A9',
    'a=b=c', '&&&', '', 'q=%2B+%26',
];
const formPairs = [
    [['a b', 'c&d'], ['é', '*-._~!\'()'], ['', '=+%']],
];

const paths = ['/tmp/a dir/ünï{x}.js', '/a/%41?#\\b', '/x/y.js', '/a\tb\nc'];
const fileUrls = ['file:///a%20b/%C3%A9', 'file://localhost/x', 'file://host/x', 'file:///a%2Fb',
                  'file:///a%2fb', 'file:///', 'file:///a/b/', 'https://h/x', 'file:///C:/x'];

function cString(text) {
    if (text === null || text === undefined) return 'std::nullopt';
    let out = '"';
    let lastHex = false;
    for (const byte of Buffer.from(text, 'utf8')) {
        const ch = String.fromCharCode(byte);
        const printable = byte >= 0x20 && byte < 0x7f && ch !== '"' && ch !== '\\' && ch !== '?';
        if (printable) {
            if (lastHex && /[0-9a-fA-F]/.test(ch)) out += '" "';
            out += ch;
            lastHex = false;
        } else if (ch === '"' || ch === '\\' || ch === '?') {
            out += '\\' + ch;
            lastHex = false;
        } else {
            out += '\\x' + byte.toString(16).padStart(2, '0');
            lastHex = true;
        }
    }
    return out + '"';
}

const lines = ['// Generated by generate_node_cases.mjs from Node ' + process.version + '; do not edit.', ''];
lines.push('inline const NodeParseCase kNodeParseCases[] = {');
for (const [input, base] of parses) {
    let u = null;
    try { u = base === undefined ? new URL(input) : new URL(input, base); } catch { u = null; }
    const fields = u ? [u.href, u.protocol, u.username, u.password, u.host, u.hostname, u.port,
                        u.pathname, u.search, u.hash, u.origin].map(cString) :
                       Array(11).fill('""');
    lines.push(`    {${cString(input)}, ${base === undefined ? 'std::nullopt' : cString(base)}, ${u ? 'true' : 'false'},`);
    lines.push(`     {${fields.join(', ')}}},`);
}
lines.push('};', '');
lines.push('inline const NodeSetterCase kNodeSetterCases[] = {');
for (const [href, part, value] of setters) {
    const u = new URL(href);
    u[part] = value;
    lines.push(`    {${cString(href)}, ${cString(part)}, ${cString(value)}, ${cString(u.href)}},`);
}
lines.push('};', '');
lines.push('inline const NodeFormCase kNodeFormCases[] = {');
for (const text of forms) {
    const pairs = [...new URLSearchParams(text)].flat().map(cString);
    lines.push(`    {${cString(text)}, {${pairs.join(', ')}}, ${cString(new URLSearchParams(text).toString())}},`);
}
for (const pairs of formPairs) {
    const text = new URLSearchParams(pairs).toString();
    lines.push(`    {${cString(text)}, {${pairs.flat().map(cString).join(', ')}}, ${cString(text)}},`);
}
lines.push('};', '');
lines.push('inline const NodePathCase kNodePathToUrlCases[] = {');
for (const path of paths) lines.push(`    {${cString(path)}, ${cString(pathToFileURL(path).href)}},`);
lines.push('};', '');
lines.push('inline const NodePathCase kNodeUrlToPathCases[] = {');
for (const url of fileUrls) {
    let path = null;
    try { path = fileURLToPath(url); } catch { path = null; }
    lines.push(`    {${cString(path)}, ${cString(url)}},`);
}
lines.push('};', '');
writeFileSync(new URL('node_cases.inc', import.meta.url), lines.join('\n'));
