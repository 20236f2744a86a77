# Embedded resources are made by the resource maker in tools/ at build time.
add_library(quelvo_resources INTERFACE)
