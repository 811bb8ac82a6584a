// The "dpi" member: sizes and positions in logical units (scaled by the monitor's factor) or
// physical pixels, converted by a scale factor without asking the shell. Physical values are
// whole pixels, so a conversion to them rounds.

function checkedScale(scaleFactor) {
  if (typeof scaleFactor !== 'number' || !Number.isFinite(scaleFactor) || scaleFactor <= 0) {
    throw new RangeError(`a scale factor must be a positive finite number, not ${scaleFactor}`);
  }
  return scaleFactor;
}

class LogicalSize {
  type = 'Logical';
  width;
  height;

  constructor(width, height) {
    this.width = width;
    this.height = height;
  }

  toLogical() {
    return new LogicalSize(this.width, this.height);
  }

  toPhysical(scaleFactor) {
    const scale = checkedScale(scaleFactor);
    return new PhysicalSize(Math.round(this.width * scale), Math.round(this.height * scale));
  }

  [SERIALIZE_TO_BRIDGE]() {
    return { Logical: { width: this.width, height: this.height } };
  }
}

class PhysicalSize {
  type = 'Physical';
  width;
  height;

  constructor(width, height) {
    this.width = width;
    this.height = height;
  }

  toLogical(scaleFactor) {
    const scale = checkedScale(scaleFactor);
    return new LogicalSize(this.width / scale, this.height / scale);
  }

  toPhysical() {
    return new PhysicalSize(this.width, this.height);
  }

  [SERIALIZE_TO_BRIDGE]() {
    return { Physical: { width: this.width, height: this.height } };
  }
}

class LogicalPosition {
  type = 'Logical';
  x;
  y;

  constructor(x, y) {
    this.x = x;
    this.y = y;
  }

  toLogical() {
    return new LogicalPosition(this.x, this.y);
  }

  toPhysical(scaleFactor) {
    const scale = checkedScale(scaleFactor);
    return new PhysicalPosition(Math.round(this.x * scale), Math.round(this.y * scale));
  }

  [SERIALIZE_TO_BRIDGE]() {
    return { Logical: { x: this.x, y: this.y } };
  }
}

class PhysicalPosition {
  type = 'Physical';
  x;
  y;

  constructor(x, y) {
    this.x = x;
    this.y = y;
  }

  toLogical(scaleFactor) {
    const scale = checkedScale(scaleFactor);
    return new LogicalPosition(this.x / scale, this.y / scale);
  }

  toPhysical() {
    return new PhysicalPosition(this.x, this.y);
  }

  [SERIALIZE_TO_BRIDGE]() {
    return { Physical: { x: this.x, y: this.y } };
  }
}

// The shell answers sizes as {width, height} and positions as {x, y}, in physical pixels.
function physicalSize(answer) {
  return new PhysicalSize(answer.width, answer.height);
}

function physicalPosition(answer) {
  return new PhysicalPosition(answer.x, answer.y);
}

const dpi = { LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition };
