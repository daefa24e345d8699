// =============================================================================
//  tarvex:params  (tarvex scripting API typings)
// =============================================================================
//  tarvex writes and overwrites this file every time a session starts, so
//  edits made here are lost on the next launch.
// =============================================================================

declare module "tarvex:params" {
  /**
   * One parameter value as the user entered it in the package's settings:
   * a text, a number or a switch.
   */
  export type ParamScalar = string | number | boolean;

  /**
   * The value of one parameter: a single scalar, a list of scalars (a list
   * parameter), or a list of rows keyed by column (a table parameter).
   */
  export type ParamValue =
    | ParamScalar
    | ParamScalar[]
    | Array<Record<string, ParamScalar>>;

  /**
   * The value the user gave the parameter `key` of this package, declared in
   * the `params` list of its tarvex.package.json. Secret parameters are read
   * from the credential store. Gives null or undefined when no value is set.
   *
   * @param key the parameter's `key` in the manifest
   */
  export function get(key: string): ParamValue | null | undefined;

  /** The module's functions as one object: `import params from "tarvex:params"`. */
  const params: {
    /** The same function as the named export `get`. */
    get: typeof get;
  };
  export default params;
}
