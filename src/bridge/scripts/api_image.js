// The "image" member: images that live in the shell as resources, made from RGBA pixels, from
// the bytes of an image file or from a file path.

// Bytes as a plain array of numbers, whatever the page holds them in.
function byteArray(bytes) {
  if (Array.isArray(bytes)) {
    return bytes;
  }
  if (bytes instanceof ArrayBuffer) {
    return Array.from(new Uint8Array(bytes));
  }
  if (ArrayBuffer.isView(bytes)) {
    return Array.from(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  }
  throw new TypeError('image bytes must be an array, an ArrayBuffer or a typed array');
}

class Image extends Resource {
  static async new(rgba, width, height) {
    return new Image(await invoke('plugin:image|new', { rgba: byteArray(rgba), width, height }));
  }

  // PNG or ICO file contents.
  static async fromBytes(bytes) {
    return new Image(await invoke('plugin:image|from_bytes', { bytes: byteArray(bytes) }));
  }

  static async fromPath(path) {
    return new Image(await invoke('plugin:image|from_path', { path }));
  }

  async rgba() {
    const answer = await invoke('plugin:image|rgba', { rid: this.rid });
    return answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer);
  }

  // {width, height}
  async size() {
    return invoke('plugin:image|size', { rid: this.rid });
  }

  // Passed to another command, an image is its resource id.
  [SERIALIZE_TO_BRIDGE]() {
    return this.rid;
  }
}

// What a command that takes an icon is given: an image by its resource id, a path, or bytes.
function iconArgument(icon) {
  if (icon === null || icon === undefined || icon instanceof Image || typeof icon === 'string') {
    return icon ?? null;
  }
  return byteArray(icon);
}

const image = { Image };
