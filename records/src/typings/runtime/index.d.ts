// -----------------------------------------------------------------------------
//  tarvex-jsrt: the script runtime tarvex runs your modules and packages in
// -----------------------------------------------------------------------------
//  These files describe what the runtime puts on the global object beside the
//  ECMAScript built-ins. tarvex writes them when its runtime types change and
//  leaves them alone otherwise; edit your scripts, not these files.
//
//  The runtime is not Node: Node's declarations are present so that editors
//  understand packages written for it, but only what is listed here (and the
//  scripting API modules `tarvex:*`) exists when your script runs.
// -----------------------------------------------------------------------------

/// <reference path="./console.d.ts" />
/// <reference path="./timers.d.ts" />
/// <reference path="./structured-clone.d.ts" />
/// <reference path="./local-storage.d.ts" />
/// <reference path="./builtins.d.ts" />
/// <reference path="./web.d.ts" />
/// <reference path="./node.d.ts" />
