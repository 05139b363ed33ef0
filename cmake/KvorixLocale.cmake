# kvorix_catalogues(TARGET PO_DIR OUTPUT_DIR)
# Builds every <lang>.po of PO_DIR into OUTPUT_DIR/<lang>/LC_MESSAGES/kvorix.mo.
function(kvorix_catalogues target po_dir out_dir)
  find_program(KVORIX_MSGFMT msgfmt REQUIRED)
  file(GLOB pos CONFIGURE_DEPENDS ${po_dir}/*.po)
  set(mos)
  foreach(po ${pos})
    get_filename_component(lang ${po} NAME_WE)
    set(mo ${out_dir}/${lang}/LC_MESSAGES/kvorix.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}/${lang}/LC_MESSAGES
      COMMAND ${KVORIX_MSGFMT} --check-format --check-domain -o ${mo} ${po}
      DEPENDS ${po}
      COMMENT "Message catalogue ${lang}"
      VERBATIM)
    list(APPEND mos ${mo})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${mos})
endfunction()
