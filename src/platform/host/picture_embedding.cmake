# The program carries its picture: after every link of `chatterlode`,
# picture_embedder appends the stored image (signature "Vomel!") as the file's
# last bytes and records their offset in the executable (picture_record.h).
# A relink rewrites the file and so runs the step again; a new image or a new
# embedder forces that relink. Stripping the file afterwards would drop the
# block, so nothing here strips.
set(CHATTERLODE_PICTURE ${PROJECT_SOURCE_DIR}/assets/tovik.gif CACHE FILEPATH "The picture the program carries")

add_executable(picture_embedder ${PROJECT_SOURCE_DIR}/tools/picture_embedder/picture_embedder.cpp)
target_link_libraries(picture_embedder PRIVATE host_pc)

add_dependencies(chatterlode picture_embedder)
add_custom_command(TARGET chatterlode POST_BUILD
  COMMAND picture_embedder $<TARGET_FILE:chatterlode> ${CHATTERLODE_PICTURE}
  COMMENT "Embedding the picture into chatterlode"
  VERBATIM)
set_property(TARGET chatterlode APPEND PROPERTY LINK_DEPENDS
  ${CHATTERLODE_PICTURE} $<TARGET_FILE:picture_embedder>)

# An install copies the file as it is, block included; an install with
# --strip would drop the block with the symbols. So once the top directory's
# install rules have run (deferred to its end), the installed program gets its
# block again; for an unstripped copy that finds the block in place and changes
# nothing.
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL install CODE "
  set(installed \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CHATTERLODE_INSTALL_GAMESDIR}/$<TARGET_FILE_NAME:chatterlode>\")
  if(EXISTS \"\${installed}\")
    execute_process(COMMAND \"$<TARGET_FILE:picture_embedder>\" \"\${installed}\" \"${CHATTERLODE_PICTURE}\"
                    RESULT_VARIABLE embedded)
    if(NOT embedded EQUAL 0)
      message(FATAL_ERROR \"The installed chatterlode did not get its picture\")
    endif()
  endif()
")
