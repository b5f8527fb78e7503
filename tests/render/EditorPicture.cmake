# The editor picture: its size follows --ui-scale or, without it, the state's
# own zoom, and it shows the state that the render ends in.

function(png_size file out_w out_h)
    file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${header} 0 8 w)
    string(SUBSTRING ${header} 8 8 h)
    math(EXPR w "0x${w}")
    math(EXPR h "0x${h}")
    set(${out_w} ${w} PARENT_SCOPE)
    set(${out_h} ${h} PARENT_SCOPE)
endfunction()

function(render)
    execute_process(COMMAND ${RENDER} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "quorvex-render ${ARGN} failed (${status}): ${err}")
    endif()
endfunction()

function(expect_size file w h)
    png_size(${file} got_w got_h)
    if(NOT got_w EQUAL w OR NOT got_h EQUAL h)
        message(FATAL_ERROR "${file}: ${got_w} x ${got_h}, expected ${w} x ${h}")
    endif()
endfunction()

render(--editor-png ${OUT}/editor_default.png --set model=MC-202)
expect_size(${OUT}/editor_default.png 800 540)

render(--editor-png ${OUT}/editor_200.png --ui-scale 200 --set model=MC-202)
expect_size(${OUT}/editor_200.png 1600 1080)

# A state saved at 150 % draws at 150 % unless told otherwise.
render(--save-preset ${OUT}/zoomed.quorvexpreset)
file(READ ${OUT}/zoomed.quorvexpreset doc)
string(REPLACE "ui_scale=\"100\"" "ui_scale=\"150\"" doc "${doc}")
file(WRITE ${OUT}/zoomed.quorvexpreset "${doc}")
render(--preset ${OUT}/zoomed.quorvexpreset --editor-png ${OUT}/editor_150.png)
expect_size(${OUT}/editor_150.png 1200 810)

# Rendering audio first changes what the picture shows: a note still held
# at the end of the render lights its key.
render(--set model=TB-303 --set seq_on=0 --editor-png ${OUT}/editor_303.png)
render(--set model=TB-303 --set seq_on=0 --note 48:100:0:8 --seconds 1 -o ${OUT}/picture.wav
       --editor-png ${OUT}/editor_303_playing.png)
file(SHA256 ${OUT}/editor_default.png a)
file(SHA256 ${OUT}/editor_303.png b)
file(SHA256 ${OUT}/editor_303_playing.png c)
if(a STREQUAL b OR b STREQUAL c)
    message(FATAL_ERROR "the picture does not follow the model or the render")
endif()
