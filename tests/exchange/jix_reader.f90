! Reads an exchange file as another program would: each section's data lines with the format that
! its own keyword line carries from column 21 (the first of the element formats), and writes the
! values it read to out.txt.
program jix_reader
  implicit none
  character(len=300) :: line, fmt
  character(len=16) :: section, label, nomen
  integer :: ios, i, c1, t, s, c2
  real(8) :: v(6)
  open(10, file='in.jix', status='old')
  open(11, file='out.txt', status='replace')
  section = ' '
  do
    read(10, '(A)', iostat=ios) line
    if (ios /= 0) exit
    i = len_trim(line)
    if (i > 0) then
      if (line(i:i) == char(13)) line(i:i) = ' '
    end if
    if (line(1:1) == '!') cycle
    if (line(1:1) == '$') then
      section = line(1:16)
      fmt = line(21:)
      i = index(fmt, ';')
      if (i > 0) fmt = fmt(1:i-1)
      cycle
    end if
    select case (trim(section))
    case ('$STRAHL')
      read(line, fmt) v(1:4)
      write(11, '(A,4ES25.16)') 'STRAHL', v(1:4)
    case ('$EMITTANZEN')
      read(line, fmt) v(1:2)
      write(11, '(A,2ES25.16)') 'EMITTANZEN', v(1:2)
    case ('$SOLLBAHN')
      read(line, fmt) v(1:6)
      write(11, '(A,6ES25.16)') 'SOLLBAHN', v(1:6)
    case ('$ELEMENTE')
      read(line, fmt) label, c1, t, s, v(1:4), c2, nomen
      write(11, '(A,1X,A16,3I6,4ES25.16,I6,1X,A16)') 'ELEMENT', label, c1, t, s, v(1:4), c2, nomen
    end select
  end do
end program jix_reader
