# Copies what a browser loads of the Ruffle package (the script, its chunks,
# the WebAssembly modules) and the licences into the program's folder,
# replacing an earlier version whose file names were different.
file(GLOB runtime
  ${SOURCE}/*.js ${SOURCE}/*.wasm ${SOURCE}/LICENSE*)
if(NOT EXISTS ${SOURCE}/ruffle.js)
  message(FATAL_ERROR "no ruffle.js in ${SOURCE}")
endif()
file(REMOVE_RECURSE ${DESTINATION})
file(COPY ${runtime} DESTINATION ${DESTINATION})
