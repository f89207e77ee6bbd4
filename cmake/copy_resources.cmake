# Copies the packaged resource trees (SOURCE) beside the executable (DEST).
# Nothing to do while the source tree has no resources yet.
if(EXISTS "${SOURCE}")
  file(COPY "${SOURCE}/" DESTINATION "${DEST}")
endif()
