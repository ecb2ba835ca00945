# cmake -DBLOB=<gresource> -DTEMPLATE=<bundle_resources.c.in> -DOUTPUT=<.c> -P WriteBundleSource.cmake
file(SHA256 "${BLOB}" digest)
set(blob "${BLOB}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
