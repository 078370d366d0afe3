# Writes the bundle's Info.plist with a CFBundleVersion that changes with every build:
# the project version followed by the UTC time of the build.
string(TIMESTAMP stamp "%Y%m%d%H%M%S" UTC)
set(BUNDLE_VERSION "${VERSION_BASE}.${stamp}")
set(BUNDLE_EXECUTABLE "${EXECUTABLE}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
