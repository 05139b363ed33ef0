program StrListCzech;
{ Run with the Czech locale (regenerate-outputs.sh): cwstring compares texts by it. }
{$mode delphi}
uses cwstring, SysUtils, Classes;
var l: TStringList; i: Integer; s: String;
begin
  l := TStringList.Create;
  try
    l.Add('Zeman');
    l.Add('Čermák');
    l.Add('Řehoř');
    l.Add('Šimek');
    l.Add('Žák');
    l.Add('Chalupa');
    l.Add('Cibulka');
    l.Add('Horák');
    l.Add('Hájek');
    l.Add('Čechová');
    l.Add('Zemanová');
    l.Add('Žižka');
    l.Sort;
    s := '';
    for i := 0 to l.Count - 1 do
      s := s + l[i] + ' ';
    WriteLn(Trim(s));
    l.Clear;
    l.Sorted := True;
    l.Add('žák');
    l.Add('Zeman');
    l.Add('Cibulka');
    l.Add('chalupa');
    WriteLn(l.CommaText + ' ' + IntToStr(l.IndexOf('ŽÁK')) + ' ' + IntToStr(l.IndexOf('CHALUPA')));
    l.Sorted := False;
    l.Clear;
    l.Add('b');
    l.Add('B');
    l.Add('a');
    l.Add('A');
    l.CaseSensitive := True;
    l.Sort;
    WriteLn(l.CommaText + ' ' + IntToStr(l.IndexOf('B')));
    WriteLn(BoolToStr(AnsiCompareText('Chalupa', 'Cibulka') > 0, True) + ' ' +
      BoolToStr(AnsiCompareStr('Žák', 'Zeman') > 0, True) + ' ' + BoolToStr(AnsiCompareText('čára', 'ČÁRA') = 0, True));
  finally
    l.Free;
  end;
end.
