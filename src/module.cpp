// libvardel.so: the exports and services come from the subsystem libraries linked in whole.
// Loading the library runs no code of the system beyond static initialisation.
