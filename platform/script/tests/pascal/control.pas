program Control;
{$mode delphi}
uses SysUtils;

type
  TColor = (Red, Green, Blue);

var
  i, j, n: Integer;
  s: String;
  col: TColor;

function Classify(x: Integer): String;
begin
  case x of
    0: Result := 'zero';
    1, 2, 3: Result := 'small';
    4..9: Result := 'medium';
    -5..-1: Result := 'negative';
  else
    Result := 'large';
  end;
end;

begin
  for i := -6 to 11 do
    WriteLn(IntToStr(i) + ' ' + Classify(i));
  s := '';
  for i := 10 downto 1 do
  begin
    if i mod 2 = 0 then Continue;
    if i < 4 then Break;
    s := s + IntToStr(i) + ',';
  end;
  WriteLn(s);
  n := 0;
  i := 0;
  while i < 100 do
  begin
    Inc(i, 7);
    Inc(n);
  end;
  WriteLn(IntToStr(i) + ' ' + IntToStr(n));
  n := 0;
  repeat
    Inc(n);
    if n = 3 then Continue;
  until n >= 5;
  WriteLn(IntToStr(n));
  s := '';
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j > i then Break;
      s := s + IntToStr(i * j) + ' ';
    end;
  WriteLn(s);
  for col := Red to Blue do
    case col of
      Red: WriteLn('red');
      Green: WriteLn('green');
    else
      WriteLn('other ' + IntToStr(Ord(col)));
    end;
  if (1 < 2) and not (3 < 2) or False then WriteLn('logic');
  n := 5;
  if n > 3 then
    if n > 10 then WriteLn('big') else WriteLn('middle');
  case 'q' of
    'a'..'m': WriteLn('first half');
    'n'..'z': WriteLn('second half');
  end;
  i := 0;
  while True do
  begin
    Inc(i);
    if i >= 3 then Break;
  end;
  WriteLn(IntToStr(i));
end.
