# Each file in this folder describes one flavour. The project and its dependencies are both built
# with it, so that they agree on the compiler and on the instrumentation. This one is the machine's
# own compiler, as it comes.
