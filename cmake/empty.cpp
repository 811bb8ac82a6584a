// Keeps a module library valid while its folder holds no source of its own.
