# What `cmake --install` puts into one prefix, laid out so that it works as it lies:
#
#   <prefix>/bin/tarnview              the reader
#   <prefix>/bin/CarrowAndTessel.aeh   the manual, beside its reader
#   <prefix>/bin/wordproc              the word processor
#   <prefix>/lib/duruduz/libduruduz.so the add-in, with its pictures and the starter
#                                      templates 1.doc and 2.doc beside it
#
# The add-in's help link looks for the reader and the manual beside the add-in, then in
# <prefix>/bin (two folders up from the add-in, then "bin"), then on PATH. Start with
#   <prefix>/bin/wordproc --register <prefix>/lib/duruduz/libduruduz.so
set(TARN_ADDIN_INSTALL_DIR lib/duruduz)
if(TARGET tarnview)
  install(TARGETS tarnview RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_BINARY_DIR}/reader/app/CarrowAndTessel.aeh DESTINATION bin)
endif()
if(TARGET wordproc)
  install(TARGETS wordproc RUNTIME DESTINATION bin)
endif()
if(TARGET duruduz)
  install(TARGETS duruduz LIBRARY DESTINATION ${TARN_ADDIN_INSTALL_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/pictures/CarrowAndTesselLogo.jpg
                ${PROJECT_SOURCE_DIR}/resources/pictures/BriefNaarPostbus.gif
                $<TARGET_FILE_DIR:duruduz>/1.doc $<TARGET_FILE_DIR:duruduz>/2.doc
          DESTINATION ${TARN_ADDIN_INSTALL_DIR})
endif()
